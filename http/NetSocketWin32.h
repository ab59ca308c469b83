// The Windows part of the socket layer that its tests reach: starting Windows Sockets.
// Internal to the socket layer.
#pragma once

#include <cstddef>
#include <cstdint>

// One start of Windows Sockets at a requested version, cleaned up when destroyed.
class TWinsockStart {
 public:
  // Starts Windows Sockets at version (low byte major, high byte minor); failure is kept
  // for Require.
  explicit TWinsockStart(std::uint16_t version);
  ~TWinsockStart();
  TWinsockStart(const TWinsockStart&) = delete;
  TWinsockStart& operator=(const TWinsockStart&) = delete;

  bool Started() const { return FStarted; }
  // The error of a failed start, 0 after a successful one.
  int Error() const { return FError; }
  // Throws Exception("Error loading Socket interface (ws2_32.dll)!") unless started.
  void Require() const;

 private:
  bool FStarted = false;
  int FError = 0;
};
