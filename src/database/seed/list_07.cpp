// Starter questions: English Language, JSS 3.
#include "seed_question.h"

namespace tavimo::seed {
namespace {
constexpr SeedQuestion kItems[] = {
    {"Neither Ada nor her brothers ___ at home today.", "is", "are", "was", "has been", "B",
     "The verb agrees with the nearer subject, the plural noun brothers."},
    {"Which of these words is a noun?", "happiness", "happily", "happy", "happier", "A",
     "Happiness names a feeling, so it is an abstract noun."},
    {"What is the plural of \"child\"?", "childs", "childes", "children", "childrens", "C",
     "Child has an irregular plural, which is children."},
    {"Choose the word opposite in meaning to \"generous\".", "kind", "wealthy", "humble", "stingy", "D",
     "A stingy person is unwilling to give or share, the opposite of generous."},
    {"Choose the correct tag: You are coming to the party, ___?", "will you", "aren't you", "isn't it",
     "don't you", "B", "A positive statement with are takes the negative tag aren't you."},
    {"Which of these sentences is in the passive voice?", "Musa kicked the ball.", "Musa is kicking the ball.",
     "Musa will kick the ball.", "The ball was kicked by Musa.", "D",
     "The subject, the ball, receives the action, so the sentence is passive."},
    {"Name the figure of speech: The wind whispered through the trees.", "Personification", "Simile",
     "Hyperbole", "Metaphor", "A", "The wind is given a human action, whispering, so it is personification."},
    {"Which of these words is correctly spelt?", "accomodation", "acommodation", "accommodation",
     "accommadation", "C", "Accommodation is spelt with a double c and a double m."},
    {"The teacher shared the oranges ___ the two boys.", "among", "between", "within", "across", "B",
     "Between is used when the sharing involves only two people."},
    {"Change to reported speech: Ngozi said, \"I am tired.\"", "Ngozi said that she was tired.",
     "Ngozi said that I am tired.", "Ngozi told that she was tired.", "Ngozi said that she will be tired.", "A",
     "The pronoun I becomes she and the present am shifts back to was."},
    {"What type of sentence is this: Close the door.", "Declarative", "Interrogative", "Exclamatory",
     "Imperative", "D", "It gives a command, so it is an imperative sentence."},
    {"Which word is closest in meaning to \"begin\"?", "finish", "delay", "commence", "end", "C",
     "To commence means to start or begin something."},
    {"Choose the correct form: The school bell has ___ already.", "rung", "rang", "ring", "ringed", "A",
     "After has, we use the past participle of ring, which is rung."},
    {"Which phrase correctly means \"the bags of the girls\"?", "the girl's bags", "the girls bag's",
     "the girls's bags", "the girls' bags", "D",
     "For a plural noun ending in s, the apostrophe goes after the s."},
    {"Pick the conjunction in this sentence: Ada is tired but happy.", "Ada", "tired", "but", "happy", "C",
     "But is the conjunction joining the contrasting words tired and happy."},
};
} // namespace
const std::span<const SeedQuestion> kList07{kItems};
} // namespace tavimo::seed
