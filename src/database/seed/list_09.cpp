// Starter questions: Chemistry, SS 3.
#include "seed_question.h"

namespace tavimo::seed {
namespace {
constexpr SeedQuestion kItems[] = {
    {"How many moles are there in 4.4 g of CO₂? (C = 12, O = 16)", "0.01 mol", "0.1 mol", "1.0 mol",
     "0.2 mol", "B", "The molar mass of CO₂ is 44 g/mol, so 4.4 ÷ 44 = 0.1 mol."},
    {"40.0% C, 6.7% H, 53.3% O by mass (C=12, H=1, O=16). The empirical formula is", "CH₂O", "CHO",
     "C₂H₄O", "CH₃O", "A", "The mole ratio C:H:O is 3.33:6.7:3.33, which is 1:2:1, giving CH₂O."},
    {"A gas occupies 200 cm³ at 27 °C. At constant pressure, its volume at 177 °C is", "1311 cm³",
     "133 cm³", "300 cm³", "450 cm³", "C",
     "Using kelvin, V₂ = V₁T₂ ÷ T₁ = 200 × 450 ÷ 300 = 300 cm³."},
    {"Element X has atomic number 12. Where is X in the Periodic Table?", "Group I, Period 3",
     "Group III, Period 2", "Group II, Period 2", "Group II, Period 3", "D",
     "X is 2,8,2: two valence electrons (Group II) in three shells (Period 3)."},
    {"Which of these compounds is formed by ionic bonding?", "NH₃", "CO₂", "CaO", "CCl₄", "C",
     "Calcium, a metal, transfers two electrons to oxygen, so CaO is ionic."},
    {"What is the pH of a 0.01 mol/dm³ solution of hydrochloric acid?", "1", "2", "12", "10", "B",
     "HCl ionises fully, so the hydrogen ion concentration is 10⁻² and pH = 2."},
    {"What mass of copper does 965 C deposit from CuSO₄(aq)? (Cu = 64, F = 96500 C)", "0.32 g",
     "0.64 g", "0.16 g", "3.2 g", "A",
     "965 C is 0.01 F and 1 mol Cu needs 2 F, so mass = 0.005 × 64 = 0.32 g."},
    {"What is the oxidation number of manganese in KMnO₄?", "+2", "+4", "+6", "+7", "D",
     "K is +1 and each O is −2, so +1 + Mn − 8 = 0 gives Mn = +7."},
    {"Marble powder reacts faster with dilute HCl than marble chips as the powder",
     "is more concentrated", "has a larger surface area", "lowers the activation energy",
     "has a smaller surface area", "B",
     "Powder exposes more surface to the acid, so particles collide more often."},
    {"Which change increases the equilibrium yield of ammonia in the Haber process?",
     "Increasing the pressure", "Increasing the temperature", "Adding more iron catalyst",
     "Removing some nitrogen", "A",
     "Four moles of gas form two moles of ammonia, so high pressure favours ammonia."},
    {"Crude oil from the Niger Delta is separated into its fractions by", "cracking", "filtration",
     "fractional distillation", "fractional crystallisation", "C",
     "The fractions have different boiling points, so fractional distillation works."},
    {"Which dissolved substance causes temporary hardness of water?", "Calcium sulphate",
     "Magnesium sulphate", "Sodium chloride", "Calcium hydrogencarbonate", "D",
     "Calcium hydrogencarbonate decomposes on boiling, so its hardness is temporary."},
    {"80 g of an isotope of half-life 5 days decays for 15 days. What mass remains?",
     "40 g", "20 g", "10 g", "5 g", "C", "Fifteen days is three half-lives: 80 g → 40 g → 20 g → 10 g."},
    {"20.0 cm³ of 0.10 mol/dm³ HCl neutralises 25.0 cm³ of NaOH. The NaOH molarity is",
     "0.080 mol/dm³", "0.125 mol/dm³", "0.10 mol/dm³", "0.050 mol/dm³", "A",
     "The mole ratio is 1:1, so C = 0.10 × 20.0 ÷ 25.0 = 0.080 mol/dm³."},
    {"What is the IUPAC name of CH₃CH₂COOH?", "Ethanoic acid", "Propanoic acid", "Butanoic acid",
     "Propanal", "B", "It is a carboxylic acid with a three-carbon chain, so it is propanoic acid."},
};
} // namespace
const std::span<const SeedQuestion> kList09{kItems};
} // namespace tavimo::seed
