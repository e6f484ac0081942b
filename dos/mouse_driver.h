// A software model of the PC mouse driver (int 33h), fed by the terminal's
// mouse reports. Positions are driver units: 8 per text cell each way.
// The wheel follows the wheel extension of later DOS drivers: function 11h
// answers that there is one, and function 5 with BX = FFFFh reads and
// clears the notches turned since the last reading.
#pragma once

#include <array>
#include <cstdint>

#include "dos/dos.h"
#include "dos/pointer.h"

namespace kov {

// Driver units a text cell spans, across and down.
inline constexpr int kUnitsPerCell = 8;

class MouseDriver {
 public:
  // int 33h: the function number in AX, inputs and results in the block.
  void Interrupt(REGPACK& r);

  // A report from the terminal: absolute position and button mask.
  void Feed(int x, int y, int buttons);
  // No button can still be down (the terminal lost focus).
  void ReleaseAll();
  // Notches of the wheel, positive towards the user. They count only while
  // the pointer is shown: turns made while a program draws, plays art or
  // shows a picture are not kept for later.
  void Wheel(int notches);

  PointerView Pointer() const;
  int x() const { return x_; }
  int y() const { return y_; }
  int buttons() const { return buttons_; }
  int hide_counter() const { return hide_; }
  int wheel() const { return wheel_; }
  int ymin() const { return ymin_; }
  int ymax() const { return ymax_; }
  int xmin() const { return xmin_; }
  int xmax() const { return xmax_; }

 private:
  struct ButtonCount {
    int presses = 0, releases = 0;
    int press_x = 0, press_y = 0, release_x = 0, release_y = 0;
  };

  void Reset(REGPACK& r);
  void Status(REGPACK& r);
  void ButtonData(REGPACK& r, bool presses);
  void SetRange(int& lo, int& hi, int a, int b);
  void Motion(REGPACK& r);
  void Buttons(int mask);
  void Clamp();

  int x_ = 320, y_ = 100;
  int xmin_ = 0, xmax_ = 639, ymin_ = 0, ymax_ = 199;
  int hide_ = -1;
  int buttons_ = 0;                                   // as the status read reports them
  int held_ = 0;                                      // as the terminal last reported them
  int unseen_presses_ = 0;                            // pressed since the last status read
  int wheel_ = 0;                                     // notches since the last wheel reading
  bool reported_ = false;                             // no pointer is drawn before the first report
  int read_x_ = -1, read_y_ = -1, read_buttons_ = 0;  // as the last status read gave them
  std::array<ButtonCount, 3> counts_{};
  int mickey_x_ = 8, mickey_y_ = 16;  // mickeys per 8 pixels
  int motion_x_ = 0, motion_y_ = 0;   // mickeys since the last query
  bool protect_ = false;
  int protect_x1_ = 0, protect_y1_ = 0, protect_x2_ = 0, protect_y2_ = 0;
  int hot_x_ = 0, hot_y_ = 0;
  std::array<std::uint16_t, 32> graphic_mask_{};
};

// The one driver of the program.
MouseDriver& TheMouseDriver();
// Back to the state at load (tests).
void ResetMouseDriver();
// int 33h as the platform answers it: the driver when a mouse is present,
// nothing at all otherwise (the block comes back unchanged).
void MouseInterrupt(REGPACK& r);

// Input the backends deliver into the driver model.
// A mouse report in driver units (kUnitsPerCell a cell) with the button mask.
void DeliverMouse(int x, int y, int buttons);
// The terminal lost focus: no button can still be down.
void DeliverFocusLost();
// The wheel turned by `notches`, positive towards the user.
void DeliverWheel(int notches);

}  // namespace kov
