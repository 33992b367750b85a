// Box down-sampling.
void main() { fragColor = BoxDown(); }
