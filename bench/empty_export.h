// The yardstick of the gate: an export of another DLL that does nothing.
#pragma once

#if defined(VELM_BENCH_EMPTY_BUILDING)
#define VELM_BENCH_EMPTY_API __declspec(dllexport)
#else
#define VELM_BENCH_EMPTY_API __declspec(dllimport)
#endif

extern "C" VELM_BENCH_EMPTY_API bool __stdcall EmptyExport();
