#version 300 es
precision highp float;
precision highp int;
// What the stage's fragment shaders share: the image sampled bilinearly with its reads held inside
// the source rectangle, so a picture cut from a larger one never bleeds its neighbours in.
uniform sampler2D u_image;

in vec4 v_color;
in vec2 v_texel;
flat in ivec4 v_bounds;

out vec4 fragColor;

vec4 StageTexel(ivec2 at) { return texelFetch(u_image, clamp(at, v_bounds.xy, v_bounds.zw), 0); }

vec4 StageSample() {
    vec2 s = v_texel - 0.5;
    vec2 f = floor(s);
    ivec2 i = ivec2(f);
    vec2 w = s - f;
    vec4 top = mix(StageTexel(i), StageTexel(i + ivec2(1, 0)), w.x);
    vec4 bottom = mix(StageTexel(i + ivec2(0, 1)), StageTexel(i + ivec2(1, 1)), w.x);
    return mix(top, bottom, w.y);
}
