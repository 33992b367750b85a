#pragma once

namespace prelude {

// Registers the localized label components under the names documents use.
void RegisterLocalizationComponents();

}  // namespace prelude
