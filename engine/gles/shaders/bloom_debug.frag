// The up-sampled bloom times "_Intensity" alone, opaque, to see what blooms.
uniform float _Intensity;

void main() { fragColor = vec4(Enlarged(u_source).rgb * _Intensity, 1.0); }
