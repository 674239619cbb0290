// Starter questions: Basic Science, JSS 3.
#include "seed_question.h"

namespace tavimo::seed {
namespace {
constexpr SeedQuestion kItems[] = {
    {"Which organ pumps blood around the human body?", "Lungs", "Liver", "Heart", "Kidney", "C",
     "The heart is a muscular pump that pushes blood through the blood vessels."},
    {"A boy pushes a box with a force of 20 N through 5 m. How much work is done?", "100 J", "4 J",
     "25 J", "15 J", "A", "Work = force × distance = 20 N × 5 m = 100 J."},
    {"Which gas do green plants take in from the air for photosynthesis?", "Oxygen", "Nitrogen",
     "Hydrogen", "Carbon dioxide", "D",
     "Green plants use carbon dioxide and water to make glucose in sunlight."},
    {"What is the SI unit of electric current?", "Volt", "Ampere", "Ohm", "Watt", "B",
     "Electric current is measured in amperes (A) with an ammeter."},
    {"Which of these materials is attracted by a magnet?", "Copper", "Iron", "Aluminium", "Wood", "B",
     "Iron is a magnetic material, while copper, aluminium and wood are not."},
    {"In which state of matter are particles closely packed and only vibrate?", "Gas", "Liquid",
     "Solid", "Vapour", "C",
     "In a solid, particles are held tightly in fixed positions and only vibrate."},
    {"Which disease is spread by the bite of the female Anopheles mosquito?", "Malaria", "Cholera",
     "Typhoid fever", "Tuberculosis", "A",
     "The female Anopheles mosquito carries the malaria parasite, Plasmodium."},
    {"Which stimulant drug is found in coffee and kola nut?", "Morphine", "Alcohol", "Codeine",
     "Caffeine", "D", "Caffeine in coffee and kola nut stimulates the nervous system."},
    {"A dry cell in a torch changes chemical energy mainly into which form?", "Sound energy",
     "Nuclear energy", "Electrical energy", "Magnetic energy", "C",
     "A cell stores chemical energy and gives it out as electrical energy."},
    {"Which practice helps to reduce soil erosion on farmland?", "Bush burning",
     "Planting cover crops", "Overgrazing", "Cutting down trees", "B",
     "Cover crops shield the soil from rain and their roots hold it together."},
    {"Where does fertilisation normally take place in the human female?", "Oviduct", "Uterus",
     "Ovary", "Vagina", "A", "The sperm usually meets the egg in the oviduct (fallopian tube)."},
    {"By which process does the smell of perfume spread across a classroom?", "Osmosis",
     "Condensation", "Melting", "Diffusion", "D",
     "Perfume particles move from high to low concentration by diffusion."},
    {"Which poisonous gas from car exhausts is colourless and odourless?", "Carbon monoxide",
     "Oxygen", "Nitrogen", "Water vapour", "A",
     "Carbon monoxide binds to haemoglobin and cuts the oxygen carried by blood."},
    {"Which planet is closest to the Sun?", "Venus", "Earth", "Mercury", "Mars", "C",
     "Mercury is the first planet from the Sun in the solar system."},
    {"Which class of food is mainly needed for growth and repair of body tissues?", "Carbohydrates",
     "Proteins", "Fats and oils", "Vitamins", "B",
     "Proteins, as in beans, fish and eggs, build and repair body tissues."},
};
} // namespace
const std::span<const SeedQuestion> kList01{kItems};
} // namespace tavimo::seed
