// What the processor running the program offers, asked once per process.
// The fast searches choose their vector forms by it: the 32-bit Windows
// build must still run on a processor without SSE2, so its SSE2 forms are
// compiled for that instruction set alone and used only where these say so.
#pragma once

// True when the processor has SSE2 (always so on x86-64).
bool ProcessorHasSse2();

// True when the processor has AVX2 and the system saves its registers.
bool ProcessorHasAvx2();
