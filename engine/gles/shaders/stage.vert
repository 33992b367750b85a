#version 300 es
// The stage's quads and triangles, given in the picture's pixels (y down). Framebuffer row 0 holds
// the picture's top row, so pixel coordinates are window coordinates as they are.
uniform vec2 u_pictureSize;

layout(location = 0) in vec2 a_position;
layout(location = 1) in vec4 a_color;   // not clamped: the stage may be brighter than white
layout(location = 2) in vec2 a_texel;   // where in the image, in texels
layout(location = 3) in vec4 a_bounds;  // the image's source rectangle, inclusive texel bounds

out vec4 v_color;
out vec2 v_texel;
flat out ivec4 v_bounds;

void main() {
    v_color = a_color;
    v_texel = a_texel;
    v_bounds = ivec4(a_bounds);
    gl_Position = vec4(a_position / u_pictureSize * 2.0 - 1.0, 0.0, 1.0);
}
