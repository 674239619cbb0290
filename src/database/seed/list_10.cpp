// Starter questions: Physics, SS 3.
#include "seed_question.h"

namespace tavimo::seed {
namespace {
constexpr SeedQuestion kItems[] = {
    {"A car accelerates uniformly from rest at 2 m/s² for 5 s. How far does it go?",
     "10 m", "50 m", "25 m", "20 m", "C", "Distance s = ½at² = ½ × 2 × 5² = 25 m."},
    {"A stone dropped from rest falls 45 m. Find its time of fall. (g = 10 m/s²)", "3.0 s", "4.5 s",
     "9.0 s", "2.1 s", "A", "From h = ½gt², t = √(2 × 45 ÷ 10) = √9 = 3.0 s."},
    {"Find the period of a simple pendulum 0.40 m long. (g = 10 m/s², π = 3.14)", "0.63 s", "1.26 s",
     "2.51 s", "0.20 s", "B", "T = 2π√(l/g) = 2 × 3.14 × √0.04 = 6.28 × 0.2 ≈ 1.26 s."},
    {"A 2 kg trolley at 3 m/s joins a 1 kg trolley at rest. Their common velocity is",
     "3 m/s", "1 m/s", "1.5 m/s", "2 m/s", "D",
     "Momentum is conserved: 2 × 3 = (2 + 1)v, so v = 2 m/s."},
    {"A pump lifts 50 kg of water through 12 m in 20 s. Find its power. (g = 10 m/s²)", "300 W",
     "30 W", "6000 W", "120 W", "A", "Power = mgh ÷ t = 50 × 10 × 12 ÷ 20 = 300 W."},
    {"A 20 N load stretches a spring by 4 cm. What is the spring's force constant?", "5 N/m",
     "80 N/m", "500 N/m", "0.2 N/m", "C", "k = F ÷ e = 20 N ÷ 0.04 m = 500 N/m."},
    {"Find the water pressure at a depth of 5 m. (density 1000 kg/m³, g = 10 m/s²)",
     "5.0 × 10³ Pa", "5.0 × 10⁴ Pa", "2.0 × 10³ Pa", "5.0 × 10⁵ Pa", "B",
     "p = depth × density × g = 5 × 1000 × 10 = 5.0 × 10⁴ Pa."},
    {"How much heat raises 2 kg of water by 10 °C? (c = 4200 J/kg K)", "8400 J",
     "42 000 J", "840 J", "84 000 J", "D", "Q = mcθ = 2 × 4200 × 10 = 84 000 J."},
    {"Find the wavelength of a 100 MHz FM radio wave. (c = 3.0 × 10⁸ m/s)",
     "3.0 m", "0.33 m", "30 m", "300 m", "A",
     "Wavelength = c ÷ f = (3.0 × 10⁸) ÷ (1.0 × 10⁸) = 3.0 m."},
    {"An object is 30 cm from a convex lens with f = 10 cm. Find the image distance.",
     "20 cm", "7.5 cm", "15 cm", "40 cm", "C", "1/v = 1/f − 1/u = 1/10 − 1/30 = 1/15, so v = 15 cm."},
    {"6 ohm and 3 ohm resistors in parallel are across 12 V. Find the total current.",
     "1.3 A", "6 A", "4 A", "2 A", "B",
     "Combined resistance is 6 × 3 ÷ (6 + 3) = 2 ohm, so I = 12 ÷ 2 = 6 A."},
    {"A 2 kW heater runs 3 h daily for 30 days. At ₦50 per kWh, what is the cost?", "₦3000", "₦300",
     "₦6000", "₦9000", "D", "Energy = 2 × 3 × 30 = 180 kWh, and 180 × ₦50 = ₦9000."},
    {"An ideal transformer has Np = 200, Ns = 1000 and 240 V input. Find the output.",
     "48 V", "240 V", "1200 V", "2400 V", "C", "Vs = Vp × Ns ÷ Np = 240 × 1000 ÷ 200 = 1200 V."},
    {"5.0 eV photons strike a metal of work function 3.0 eV. Maximum electron KE is",
     "2.0 eV", "8.0 eV", "1.7 eV", "15 eV", "A",
     "By Einstein's photoelectric equation, maximum KE = 5.0 − 3.0 = 2.0 eV."},
    {"When a nucleus emits an alpha particle, its mass number decreases by ___.", "2", "4", "1", "0",
     "B", "An alpha particle is a helium nucleus of mass number 4 and atomic number 2."},
};
} // namespace
const std::span<const SeedQuestion> kList10{kItems};
} // namespace tavimo::seed
