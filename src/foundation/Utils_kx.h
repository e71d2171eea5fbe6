#pragma once
// The game's toolbox of static routines: timestamped log lines, small random
// draws, renderer switches over children, outlined labels, angle folding,
// range tests, per-frame follow steps, ordinal and number texts, XML
// escaping and ASCII case tables.

#include <string>
#include <string_view>

#include "platform/engine/Math.h"

namespace pc {

class GameObject;
class GUIStyle;

class Utils_kx {
 public:
  Utils_kx() = delete;

  // "<seconds since start> : <msg>" to the debug log.
  static void Log(const std::string& msg);
  static void Log(const char* msg) { Log(std::string(msg)); }
  static void Log(float msg);
  static void Log(bool msg);

  // Half-open draws from the engine's generator.
  static int nbRandom(int max);
  static bool nbRandomIf();
  static int nbRandomSens();

  // Direct children / grandchildren only; an object without a renderer is
  // logged as an error and ends the walk there.
  static void rendererEnable(GameObject* obj, bool enable);
  static void rendererLevel2Enable(GameObject* obj, bool enable);

  // Eight copies in colorOut (unless lowFps), then msg in colorIn, which the style keeps.
  static void drawOutline(GUIStyle& style, std::string_view msg, Rect position, Color colorIn, Color colorOut,
                          int outlineSize, bool lowFps);

  static float Angle180(float angle);
  static Vector3 normalizeAngle(Vector3 pos, Vector3 pos2, bool shortAngle);
  static bool IsInRange(float x, float start, float end);
  static float AngleTarget01(float current, float target, float offset);

  static float SmoothFollow(float current, float target, float smoothIncrease);
  static float LerpFollowStep(float current, float target, float InverseSpeed, float maxSpeedFwd,
                              float maxSpeedBack);
  static float LerpFollowStepChangeSign(float current, float target, float InverseSpeed, float maxSpeed,
                                        float maxSpeedChange);
  static float DividedFollowStep(float current, float target, float InverseSpeed);
  static float DividedFollowAngleStep(float current, float target, float InverseSpeed);
  static Vector3 SmoothVector(Vector3 current, Vector3 target, float InverseSpeed);

  static std::string NbToPos(int nb);
  static bool IntToBool(int i) { return i != 0; }
  static int BoolToInt(bool i) { return i ? 1 : 0; }
  static Vector2 V3ToV2(Vector3 tmp) { return {tmp.x, tmp.z}; }
  static float DistanceFast(Vector3 v1, Vector3 v2);
  // 1 to 300 come from a fixed table (short texts copy without allocating).
  static std::string toStringFast(int valuee);
  static std::string goodEscapeString(std::string_view mystr);
  static std::string getEscapedString(std::string_view ToEscape);
  static std::string ToLowerStringFast(std::string_view ActualString);
  static char ToLowerFastIf(char c);
  static char ToUpperFastIf(char c);
  static void InitlookUp();

  static inline std::string _lookupStringL;
  static inline std::string _lookupStringU;

  // The fixed text behind toStringFast, or null outside 1 to 300.
  static const std::string* fixedText(int valuee);
};

// A number as the game's log writes it: the shortest text that reads back
// to the same value; scientific ("1E+15", "1E-05") beyond the plain range.
std::string DefaultNumberText(double value);
std::string DefaultNumberText(float value);

}  // namespace pc
