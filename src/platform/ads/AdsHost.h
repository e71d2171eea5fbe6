#pragma once
// What the ad stand-ins need from the application around them: the real
// (unscaled) clock, and a way to take and give back its focus and pause it,
// as a full-screen ad does on a phone.

namespace pc {

class AdsHost {
 public:
  virtual ~AdsHost() = default;
  // Seconds of real time since launch; ads run on it, not on scaled game time.
  virtual double RealTime() const = 0;
  virtual void SetFocus(bool hasFocus) = 0;
  virtual void SetPaused(bool paused) = 0;
};

}  // namespace pc
