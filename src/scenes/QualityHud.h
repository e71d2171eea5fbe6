#pragma once
// The quality pieces every level scene carries: the quality checker with its
// drop-down and warning border, and the frame-rate meter.

namespace pc {

void BuildQualityHud();

}  // namespace pc
