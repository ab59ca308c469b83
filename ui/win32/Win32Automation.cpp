/*
 * Carries UI actions and text reports between windows as WM_COPYDATA messages. The format is a run
 * of little-endian 32-bit words followed by UTF-16 texts, each prefixed with its length. The
 * Encode functions build it, and the Decode functions read it back through TReader, rejecting
 * input that is short, has trailing bytes, holds out-of-range values or has over-long texts.
 * SendAction delivers an action to a form window and reads the result. QueueSentAction, on the
 * receiving side, posts a decoded action and wires watched text and refusals back to the reply
 * window.
 */
#include "ui/win32/Win32Automation.h"

#include <cstring>

namespace win32_view {

namespace {

// Names and texts beyond this are refused; a person's text is never that long.
constexpr std::uint32_t kMaxUnits = 32768;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // The low byte comes first, whatever the host's byte order.
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>& out, const UString& text) {
  // The length counts UTF-16 units, not bytes; each unit follows, low byte first.
  Put32(out, std::uint32_t(text.size()));
  for (char16_t c : text) {
    out.push_back(std::uint8_t(c));
    out.push_back(std::uint8_t(c >> 8));
  }
}

class TReader {
 public:
  // A null data pointer reads as empty, so every read fails instead of touching memory.
  TReader(const void* data, std::size_t size) : FPtr(static_cast<const std::uint8_t*>(data)), FLeft(data ? size : 0) {}
  bool Get32(std::uint32_t& v) {
    if (FLeft < 4) return false;
    v = std::uint32_t(FPtr[0]) | std::uint32_t(FPtr[1]) << 8 | std::uint32_t(FPtr[2]) << 16 | std::uint32_t(FPtr[3]) << 24;
    FPtr += 4, FLeft -= 4;
    return true;
  }
  bool GetText(UString& text) {
    std::uint32_t n = 0;
    // The length is checked against kMaxUnits and then against the remaining bytes in size_t, so
    // it never reads past the end. For example, n = 3 with 5 bytes left needs 6 and fails.
    if (!Get32(n) || n > kMaxUnits || FLeft < std::size_t(n) * 2) return false;
    text.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) text[i] = char16_t(FPtr[2 * i] | FPtr[2 * i + 1] << 8);
    FPtr += std::size_t(n) * 2, FLeft -= std::size_t(n) * 2;
    return true;
  }
  bool AtEnd() const { return FLeft == 0; }

 private:
  const std::uint8_t* FPtr;
  std::size_t FLeft;
};

void SendBytes(HWND to, ULONG_PTR tag, std::vector<std::uint8_t>& bytes, LRESULT* result = nullptr) {
  // SendMessageW returns only after the receiver has handled the message, and the bytes must stay
  // alive for that long.
  COPYDATASTRUCT cds{tag, DWORD(bytes.size()), bytes.data()};
  LRESULT r = SendMessageW(to, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  if (result) *result = r;
}

}  // namespace

std::vector<std::uint8_t> EncodeAction(const ui_runtime::Action& a, bool idleOnly, THandle reply) {
  std::vector<std::uint8_t> out;
  // The field order here must match the reads in DecodeAction: kind, index, checked, idle, reply,
  // control, text.
  Put32(out, std::uint32_t(a.kind));
  Put32(out, std::uint32_t(a.index));
  Put32(out, a.checked ? 1 : 0);
  Put32(out, idleOnly ? 1 : 0);
  Put32(out, reply);
  PutText(out, a.control);
  PutText(out, a.text);
  return out;
}

std::optional<TSentAction> DecodeAction(const void* data, std::size_t size) {
  TReader r(data, size);
  std::uint32_t kind = 0, index = 0, checked = 0, idle = 0, reply = 0;
  TSentAction s;
  if (!r.Get32(kind) || !r.Get32(index) || !r.Get32(checked) || !r.Get32(idle) || !r.Get32(reply) ||
      !r.GetText(s.action.control) || !r.GetText(s.action.text) || !r.AtEnd())
    return std::nullopt;
  // The kind may be at most Watch, the last kind accepted, and each flag must be exactly 0 or 1.
  if (kind > ui_runtime::Action::Watch || checked > 1 || idle > 1) return std::nullopt;
  // A Watch with no reply window has nowhere to send its text, so it is rejected; SendAction
  // checks the same before sending.
  if (kind == ui_runtime::Action::Watch && reply == 0) return std::nullopt;
  s.reply = reply;
  s.action.kind = ui_runtime::Action::Kind(kind);
  // The index travels as its 32-bit pattern, so -1 is sent as 0xFFFFFFFF and comes back as -1.
  s.action.index = std::int32_t(index);
  s.action.checked = checked == 1;
  s.idleOnly = idle == 1;
  return s;
}

bool SendAction(HWND form, const ui_runtime::Action& action, bool idleOnly, HWND reply) {
  if (action.kind == ui_runtime::Action::Watch && !reply) return false;
  std::vector<std::uint8_t> bytes = EncodeAction(action, idleOnly, HandleFromWindow(reply));
  LRESULT result = 0;
  SendBytes(form, kActionCopyData, bytes, &result);
  // Only a result of exactly 1 counts as taken; any other value, including 0 from a failed send,
  // does not.
  return result == 1;
}

std::vector<std::uint8_t> EncodeReport(const TReport& report) {
  std::vector<std::uint8_t> out;
  PutText(out, report.control);
  PutText(out, report.text);
  return out;
}

std::optional<TReport> DecodeReport(const void* data, std::size_t size) {
  TReader r(data, size);
  TReport report;
  if (!r.GetText(report.control) || !r.GetText(report.text) || !r.AtEnd()) return std::nullopt;
  return report;
}

void QueueSentAction(TSentAction sent) {
  std::function<void(const ui_runtime::Action&)> refused;
  // With a zero or unknown reply handle, the action is posted with no text callback and an empty
  // refusal callback.
  if (HWND reply = WindowFromHandle(sent.reply)) {
    if (sent.action.kind == ui_runtime::Action::Watch)
      sent.action.onText = [reply, control = sent.action.control](UStringView text) {
        std::vector<std::uint8_t> bytes = EncodeReport({control, UString(text)});
        // The reply window is checked again because the text may arrive after it has closed.
        if (IsWindow(reply)) SendBytes(reply, kWatchedCopyData, bytes);
      };
    refused = [reply](const ui_runtime::Action& a) {
      // A refusal report carries the control's name with empty text.
      std::vector<std::uint8_t> bytes = EncodeReport({a.control, {}});
      if (IsWindow(reply)) SendBytes(reply, kRefusedCopyData, bytes);
    };
  }
  ui_runtime::PostAction(std::move(sent.action), sent.idleOnly, std::move(refused));
}

}  // namespace win32_view
