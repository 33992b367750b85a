// "Stage/Lit": lit by the key light and the environment colour, multiplied together.
uniform vec4 _g_Stage_Light_Color;
uniform vec4 _g_Stage_Env_Color;

void main() { fragColor = v_color * (_g_Stage_Light_Color * _g_Stage_Env_Color) * StageSample(); }
