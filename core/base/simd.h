#pragma once
// Whether the readers take sixteen bytes at a time. A build may switch that off
// (PELIMAR_SCALAR_ONLY), so that the byte-by-byte paths, which a target without SSE2 ships, are
// tested as well.

#if defined(__SSE2__) && !defined(PELIMAR_SCALAR_ONLY)
#define PELIMAR_USE_SSE2 1
#endif
