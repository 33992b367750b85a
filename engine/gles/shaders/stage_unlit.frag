// Plain sprites, particles and meshes: their colour times what their material's shader gives.
uniform vec4 u_tint;

void main() { fragColor = v_color * u_tint * StageSample(); }
