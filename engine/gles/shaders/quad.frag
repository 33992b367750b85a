#version 300 es
precision highp float;

// kind 0: a picture multiplied by the colour; 1: a coverage mask (red) as the colour's alpha;
// 2: the colour alone. Samples are kept to texel centres within the range, so an atlas's
// neighbouring parts never bleed in.
uniform sampler2D picture;
uniform vec2 textureSize;

in vec2 vTexel;
flat in vec4 vRange;
in vec4 vColor;
flat in float vKind;

out vec4 fragment;

void main() {
    if (vKind > 1.5) {
        fragment = vColor;
        return;
    }
    vec2 uv = clamp(vTexel, vRange.xy, vRange.zw) / textureSize;
    vec4 s = texture(picture, uv);
    fragment = vKind > 0.5 ? vec4(vColor.rgb, vColor.a * s.r) : s * vColor;
}
