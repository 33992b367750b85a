#version 300 es
precision highp float;
// What the bloom's passes share. Textures are sampled linearly with edges clamped; framebuffer row
// 0 is the picture's top row, as in the software raster.
uniform sampler2D u_source;
uniform vec2 u_targetSize;
// Source pixels per destination pixel: 2 for a halving.
uniform vec2 u_scale;

out vec4 fragColor;

// The mean of the 4 × 4 source pixels around the point this pixel maps to: four linear taps, each
// exactly between four pixels.
vec4 BoxDown() {
    vec2 centre = floor(gl_FragCoord.xy * u_scale);
    vec2 texel = 1.0 / vec2(textureSize(u_source, 0));
    return 0.25 * (texture(u_source, (centre + vec2(-1.0, -1.0)) * texel) + texture(u_source, (centre + vec2(1.0, -1.0)) * texel) +
                   texture(u_source, (centre + vec2(-1.0, 1.0)) * texel) + texture(u_source, (centre + vec2(1.0, 1.0)) * texel));
}

// The source enlarged to the target, pixel centres onto pixel centres.
vec4 Enlarged(sampler2D image) { return texture(image, gl_FragCoord.xy / u_targetSize); }
