// Starter questions: Biology, SS 3.
#include "seed_question.h"

namespace tavimo::seed {
namespace {
constexpr SeedQuestion kItems[] = {
    {"If both parents have genotype AS, what is the chance that a child is SS?", "0%", "50%", "75%",
     "25%", "D", "AS × AS gives AA, AS, AS and SS, so the chance of SS is 1 in 4."},
    {"Which gamete decides the sex of a human child?", "The sperm", "The ovum",
     "Both gametes equally", "Neither gamete", "A",
     "A sperm carries either an X or a Y chromosome, while every ovum carries X."},
    {"What are organisms that feed directly on green plants in a food chain called?", "Producers",
     "Decomposers", "Primary consumers", "Tertiary consumers", "C",
     "Primary consumers are herbivores that eat the producers directly."},
    {"What is the functional unit of the mammalian kidney?", "Neuron", "Nephron", "Alveolus",
     "Villus", "B", "Each nephron filters blood and forms urine in the kidney."},
    {"Which hormone lowers the level of glucose in the blood?", "Insulin", "Glucagon", "Adrenaline",
     "Thyroxine", "A", "Insulin from the pancreas causes glucose to be removed from the blood."},
    {"Anaerobic respiration in yeast produces ethanol and which other substance?", "Lactic acid",
     "Oxygen", "Water", "Carbon dioxide", "D",
     "Yeast ferments glucose into ethanol and carbon dioxide, releasing energy."},
    {"Who proposed the theory of evolution by natural selection?", "Lamarck", "Charles Darwin",
     "Gregor Mendel", "Robert Hooke", "B",
     "Darwin argued that organisms best suited to their environment survive."},
    {"Which cell organelle is the main site of aerobic respiration?", "Ribosome", "Nucleus",
     "Mitochondrion", "Chloroplast", "C",
     "Mitochondria release energy from food as ATP during aerobic respiration."},
    {"Which tissue carries water and mineral salts up the stem of a plant?", "Xylem", "Phloem",
     "Cambium", "Epidermis", "A", "Xylem vessels conduct water and minerals from the roots to the leaves."},
    {"Which part of the brain controls balance and muscular coordination?", "Cerebrum",
     "Medulla oblongata", "Cerebellum", "Hypothalamus", "C",
     "The cerebellum coordinates muscle movement and keeps the body balanced."},
    {"Rhizobium in legume root nodules and the legume show which association?", "Parasitism",
     "Commensalism", "Predation", "Mutualism", "D",
     "Both benefit: the bacteria fix nitrogen for the plant and get food from it."},
    {"Members of the kingdom Monera, such as bacteria, lack which structure?", "Cell membrane",
     "Nuclear membrane", "Ribosomes", "Cytoplasm", "B",
     "Monerans are prokaryotes, so their DNA is not enclosed by a nuclear membrane."},
    {"Which enzyme in saliva starts the digestion of starch?", "Salivary amylase", "Pepsin", "Lipase",
     "Trypsin", "A", "Salivary amylase (ptyalin) breaks down starch into maltose in the mouth."},
    {"What is the transfer of pollen from anther to stigma of the same flower called?",
     "Cross-pollination", "Fertilisation", "Self-pollination", "Germination", "C",
     "Pollen reaching the stigma of the same flower or plant is self-pollination."},
    {"Which instrument is used to measure relative humidity in a habitat?", "Anemometer",
     "Hygrometer", "Barometer", "Rain gauge", "B",
     "A hygrometer, such as the wet-and-dry bulb type, measures relative humidity."},
};
} // namespace
const std::span<const SeedQuestion> kList08{kItems};
} // namespace tavimo::seed
