#define FOLIX_CHECKSUM_KERNEL portable
#include "text/checksum_kernel.inc"
