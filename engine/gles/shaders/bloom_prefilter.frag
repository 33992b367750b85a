// Box down-sampling keeping what is brighter than the threshold, with a quadratic knee below it.
// "_Filter" is (threshold, threshold − knee, 2 × knee, 0.25 ÷ knee). The bloom carries no alpha.
uniform vec4 _Filter;

void main() {
    vec4 c = BoxDown();
    float brightness = max(c.r, max(c.g, c.b));
    float soft = min(max(brightness - _Filter.y, 0.0), _Filter.z);
    soft = soft * soft * _Filter.w;
    float contribution = max(max(soft, brightness - _Filter.x), 0.0);
    fragColor = vec4(c.rgb * (contribution / max(brightness, 0.00001)), 0.0);
}
