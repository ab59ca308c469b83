// The update dialog's design: where each control lies in the client area, in pixels at
// 96 dpi, the same in every toolkit's window.
#pragma once

class TfrmUpdZorvik;

// Client area 394 x 290: the button strip with the logo at the right, the status bar at
// the bottom, and the panel with the source, location, fields and log on the left.
struct TUpdZorvikLayout {
  // A control's left and top edges in the client area, its width and height.
  struct TBox {
    int Left, Top, Width, Height;
  };

  // Lays out the dialog's client area, with the widths its fixed status panes ask for.
  explicit TUpdZorvikLayout(const TfrmUpdZorvik& dialog);

  // The panel, in tab order: top to bottom within the side margins; the log takes the rest.
  TBox SourceLabel, Source, Location, UseFields, ProgressLabel, Progress;
  // The button strip: Update and Close stacked at the top, the logo at the bottom.
  TBox UpdateButton, CloseButton, Logo;
  // The status bar; the info pane takes what the fixed panes leave.
  TBox StatusBar, Info, ProgressBar, Pane2;
};
