// Compiled with AVX2 (CMakeLists.txt); called only where the processor has
// it.
#define FOLIX_CHECKSUM_KERNEL avx2
#include "text/checksum_kernel.inc"
