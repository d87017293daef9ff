// The product version the module was built as (the build's one version, from
// packaging/changelog), for a host that shows the parts' versions. Not
// GetComVersion's text, which stays as pages have always read it.
extern "C" __attribute__((visibility("default"))) const char* KelWebAtmVersion(void) { return KELWEBATM_VERSION; }
