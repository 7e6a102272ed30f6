// What the benchmarks make of their timings: a percentile and the median
// of a set of figures, and the median time of a call run many times.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// The upper middle of an even count.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The median time of `runs` calls of f, in the unit's parts of a second.
template <typename Unit, typename F>
double MedianTime(int runs, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double, Unit>(std::chrono::steady_clock::now() - t0).count());
  }
  return Percentile(t, 0.5);
}
template <typename F>
double MedianMs(int runs, F&& f) {
  return MedianTime<std::milli>(runs, f);
}
template <typename F>
double MedianUs(int runs, F&& f) {
  return MedianTime<std::micro>(runs, f);
}
