#pragma once
// What the processor offers beyond the baseline the program is built for, asked once. The init
// call makes the answer safe even before the runtime's own start-up code has run.

namespace tv::cpu {

#if defined(__x86_64__)
inline bool HasSsse3() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
  return has;
}
// Also tells that the system saves the wide registers, which the check includes.
inline bool HasAvx2() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return has;
}
// The byte permutes and multishifts of AVX-512 VBMI with the byte masks of AVX-512 BW.
inline bool HasAvx512Vbmi() {
  static const bool has =
      (__builtin_cpu_init(), __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw"));
  return has;
}
#else
inline bool HasSsse3() { return false; }
inline bool HasAvx2() { return false; }
inline bool HasAvx512Vbmi() { return false; }
#endif

}  // namespace tv::cpu
