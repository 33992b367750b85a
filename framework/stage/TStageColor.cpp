/*
 * Keeps two global shader colours in step with whichever holder currently decides them. Changes to
 * the stack or to the default-colour mode end in a holder's Update, which goes through the shared
 * instance to Apply, where a holder that is not the active one is turned away. The stack stores
 * plain pointers it does not own, so a holder takes itself off when it is destroyed.
 */
#include "framework/stage/TStageColor.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/json/JsonWriter.h"
#include "engine/core/StaticState.h"
#include "engine/render/Shader.h"
#include "engine/bundles/BundleNames.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/data/TJsonHelper.h"

namespace prelude {

// Copies the colours only: the holder keeps its place on the stack, and the shader sees the new
// values after the next Update.
TStageColor::ControlToken& TStageColor::ControlToken::operator=(const ControlToken& other) {
    keyLightColor = other.keyLightColor;
    envColor = other.envColor;
    return *this;
}

TStageColor::ControlToken::~ControlToken() {
    // The check keeps a dying holder from creating the shared instance just to leave it.
    if (hasCurrent()) current().UnregisterToken(this);
}

void TStageColor::ControlToken::Update() { current().Apply(this); }

std::unique_ptr<TStageColor>& TStageColor::currentColor() {
    static std::unique_ptr<TStageColor> instance;
    static StaticReset reset([] { instance.reset(); });
    return instance;
}

TStageColor& TStageColor::current() {
    auto& instance = currentColor();
    if (!instance) {
        instance = std::make_unique<TStageColor>();
        // The instance must be stored before Init runs, because registering the default holder
        // calls current() again and would otherwise start a second creation.
        instance->Init();
    }
    return *instance;
}

bool TStageColor::hasCurrent() { return currentColor() != nullptr; }

TStageColor::~TStageColor() {
    // The default holder dies with the instance; nothing must reach back to it.
    controlTokens.clear();
}

void TStageColor::Init() {
    controlTokens.clear();
    shaderIDKeyLightColor = Shader::PropertyToID(propertyKeyLight);
    shaderIDEnvColor = Shader::PropertyToID(propertyEnv);
    auto cache = AssetBundleCache::Shared();
    if (auto table = cache->Get<TextAsset>(kTableKey, true)) {
        try {
            Load(JsonValue::Parse(table->text));
        } catch (const JsonError& e) {
            // A broken table is no table: the default holder keeps its colours.
            Log::Error(std::string("StageColor: ") + kTableKey + ": " + e.what());
        }
        // The values are already in the default holder, so the cached table is no longer needed.
        cache->objectCache.erase(ToLowerAscii(kTableKey));
    }
    // Comes last so that the shader IDs and the table's colours are in place when registering
    // applies them.
    RegisterToken(&defaultToken);
}

void TStageColor::Load(const JsonValue& json) {
    TJsonHelper::Get(json, "keyLightColor", defaultToken.keyLightColor, defaultToken.keyLightColor);
    TJsonHelper::Get(json, "envColor", defaultToken.envColor, defaultToken.envColor);
}

Json TStageColor::Save(const std::string&) const {
    Json json = Json::object();
    TJsonHelper::Set(json, "keyLightColor", defaultToken.keyLightColor);
    TJsonHelper::Set(json, "envColor", defaultToken.envColor);
    return json;
}

const TStageColor::ControlToken* TStageColor::Active() const {
    if (defaultColorMode || controlTokens.empty()) return &defaultToken;
    return controlTokens.back();
}

void TStageColor::Apply(const ControlToken* token) {
    if (token != Active()) return;
    Shader::SetGlobalColor(shaderIDKeyLightColor, token->keyLightColor);
    Shader::SetGlobalColor(shaderIDEnvColor, token->envColor);
}

void TStageColor::SetDefaultColor(bool isEnable) {
    // The flag is set first, since Active reads it when the Update below reaches Apply.
    defaultColorMode = isEnable;
    if (isEnable) defaultToken.Update();
    else if (!controlTokens.empty()) controlTokens.back()->Update();
}

void TStageColor::RegisterToken(ControlToken* token) {
    // A holder already on the stack stays where it is; registering it again does not bring it to
    // the top.
    if (!token || std::find(controlTokens.begin(), controlTokens.end(), token) != controlTokens.end()) return;
    controlTokens.push_back(token);
    token->Update();
}

void TStageColor::UnregisterToken(ControlToken* token) {
    auto it = std::find(controlTokens.begin(), controlTokens.end(), token);
    if (it == controlTokens.end()) return;
    controlTokens.erase(it);
    // Removing a holder from the middle only sets the top one's colours again.
    if (!controlTokens.empty()) controlTokens.back()->Update();
}

}  // namespace prelude
