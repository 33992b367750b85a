// Box up-sampling, added to what the destination holds (the blend adds).
void main() { fragColor = Enlarged(u_source); }
