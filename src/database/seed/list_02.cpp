// Starter questions: Basic Technology, JSS 3.
#include "seed_question.h"

namespace tavimo::seed {
namespace {
constexpr SeedQuestion kItems[] = {
    {"Which drawing instrument is used to draw circles and arcs?", "Protractor", "Compass",
     "Set square", "T-square", "B",
     "A compass holds a pencil at a fixed radius from its point to draw circles."},
    {"Which of these pencil grades is the hardest?", "2B", "HB", "B", "2H", "D",
     "H means hard, so 2H is harder than HB, B and 2B pencils."},
    {"Which of these is a ferrous metal?", "Cast iron", "Copper", "Aluminium", "Lead", "A",
     "Ferrous metals contain iron, so cast iron is a ferrous metal."},
    {"Iroko and mahogany are examples of which type of wood?", "Softwood", "Plywood", "Hardwood",
     "Chipboard", "C", "Iroko and mahogany come from broad-leaved trees, so they are hardwoods."},
    {"Which saw is best for cutting wood along the grain?", "Rip saw", "Hacksaw", "Coping saw",
     "Cross-cut saw", "A", "A rip saw has chisel-like teeth made for cutting along the grain."},
    {"Which tool marks a line parallel to the edge of a piece of wood?", "Try square",
     "Marking gauge", "Mallet", "Spokeshave", "B",
     "The pin of a marking gauge scribes a line at a set distance from the edge."},
    {"In workshop safety signs, what does a blue circular sign mean?", "Prohibition",
     "Warning of danger", "Safe condition", "Mandatory action", "D",
     "Blue circles give orders that must be obeyed, such as wear goggles."},
    {"Why should water not be used to put out an electrical fire?", "Water is too heavy",
     "Water evaporates slowly", "Water conducts electricity", "Water is too cold", "C",
     "Water conducts electricity and can give the user an electric shock."},
    {"Which class of lever has its fulcrum between the effort and the load?", "Second class lever",
     "First class lever", "Third class lever", "Wheel and axle", "B",
     "A see-saw is a first class lever: its fulcrum lies between effort and load."},
    {"An effort of 150 N lifts a load of 600 N. What is the mechanical advantage?", "4", "0.25", "450",
     "750", "A", "Mechanical advantage = load ÷ effort = 600 N ÷ 150 N = 4."},
    {"Which of these is a renewable source of energy?", "Coal", "Petrol", "Natural gas",
     "Solar energy", "D", "Sunlight is not used up when we use it, so solar energy is renewable."},
    {"In orthographic projection, what is the view from directly above called?", "Front elevation",
     "End elevation", "Plan", "Section", "C",
     "The plan is the view of an object as seen from directly above."},
    {"Which type of line shows hidden edges in a technical drawing?", "Short dashed line",
     "Thick continuous line", "Long chain line", "Thin wavy line", "A",
     "Hidden edges are drawn with a line of short dashes."},
    {"On a drawing to a scale of 1:50, a wall is 8 cm long. What is its real length?", "40 m", "4 m",
     "58 cm", "0.4 m", "B", "Real length = 8 cm × 50 = 400 cm, which is 4 m."},
    {"Isometric width and depth lines are drawn at what angle to the horizontal?", "45°",
     "60°", "30°", "90°", "C", "Isometric axes for width and depth are drawn at 30° to the horizontal."},
};
} // namespace
const std::span<const SeedQuestion> kList02{kItems};
} // namespace tavimo::seed
