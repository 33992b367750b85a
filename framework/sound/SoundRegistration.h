#pragma once

namespace prelude {

void RegisterSoundComponents();

}  // namespace prelude
