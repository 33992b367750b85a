#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/json/JsonFwd.h"
#include "engine/json/JsonReader.h"

namespace prelude {

// The stage's two global shader colours, the key light and the environment colour, decided by a
// stack of holders: the default holder (from the stage colour table) at the bottom, and holders
// that other code registers above it; the top one decides, unless the default-colour mode forces
// the default holder. Only the deciding holder ever sets the colours.
class TStageColor {
public:
    class ControlToken {
    public:
        Color keyLightColor{1, 1, 1, 1};
        Color envColor{1, 1, 1, 1};

        ControlToken() = default;
        ControlToken(Color keyLight, Color env) : keyLightColor(keyLight), envColor(env) {}
        // A copy is a holder of its own, on no stack.
        ControlToken(const ControlToken& other) : keyLightColor(other.keyLightColor), envColor(other.envColor) {}
        ControlToken& operator=(const ControlToken& other);
        // A holder that goes away leaves the stack, so it can never be applied once gone.
        ~ControlToken();

        // Asks the shared instance to apply this holder (nothing happens unless it decides).
        void Update();
    };

    static constexpr const char* jsonPath = "JsonData/StageColor";
    static constexpr const char* propertyKeyLight = "_g_Stage_Light_Color";
    static constexpr const char* propertyEnv = "_g_Stage_Env_Color";
    // The stage colour table among the installed bundles.
    static constexpr const char* kTableKey = "bundle_1/tables.tables.all/StageColor";

    ControlToken defaultToken;
    std::vector<ControlToken*> controlTokens;  // the last entry is the top
    int shaderIDKeyLightColor = -1;
    int shaderIDEnvColor = -1;
    bool defaultColorMode = false;

    // The shared instance, created and initialised on first use.
    static TStageColor& current();
    static bool hasCurrent();
    static void Initialize() { current(); }

    // "keyLightColor" and "envColor" into the default holder; a missing key keeps its colour.
    void Load(const JsonValue& json);
    Json Save(const std::string& name) const;

    void SetDefaultColor(bool isEnable);
    void RegisterToken(ControlToken* token);
    void UnregisterToken(ControlToken* token);

    TStageColor() = default;
    TStageColor(const TStageColor&) = delete;
    TStageColor& operator=(const TStageColor&) = delete;
    ~TStageColor();

private:
    void Init();
    const ControlToken* Active() const;
    void Apply(const ControlToken* token);

    static std::unique_ptr<TStageColor>& currentColor();
};

}  // namespace prelude
