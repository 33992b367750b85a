#version 300 es
// A quad's corner in target pixels (row 0 first, as the target's pixels are stored) and its
// texel position; the texel range its samples stay within, its colour and what it samples.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texel;
layout(location = 2) in vec4 texelRange;
layout(location = 3) in vec4 color;
layout(location = 4) in float kind;

uniform vec2 targetSize;

out vec2 vTexel;
flat out vec4 vRange;
out vec4 vColor;
flat out float vKind;

void main() {
    vTexel = texel;
    vRange = texelRange;
    vColor = color;
    vKind = kind;
    gl_Position = vec4(position / targetSize * 2.0 - 1.0, 0.0, 1.0);
}
