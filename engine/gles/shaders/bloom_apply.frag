// The up-sampled bloom times "_Intensity" added to "_SourceTex".
uniform sampler2D _SourceTex;
uniform float _Intensity;

void main() { fragColor = Enlarged(_SourceTex) + Enlarged(u_source) * _Intensity; }
