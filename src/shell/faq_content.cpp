/*
 * Holds the wording of the help page's questions as plain data: five sections with 37 question and
 * answer pairs between them. FaqScreen walks the list when it is built and makes a heading from a
 * section's title, icon and accent, then a tile from each pair, so the order written here is the
 * order on screen. The texts are literals except for one answer, which contactAnswer() puts
 * together from the support contacts in the app settings. The list is made on the first call of
 * faqSections() and shared from then on, so a new question takes no change in the widgets.
 */
#include "shell/faq_content.h"

#include "platform/app_settings.h"
#include "ui/app_theme.h"

namespace tavimo::shell {

namespace {

// Accent of the account section, given as red, green and blue: 0x19, 0x76, 0xD2 is 25, 118, 210,
// and name() turns it back into #1976d2 for the style sheets. No alpha is given, so the colour is
// opaque, and it should stay so: name() leaves alpha out, and a see-through accent would lose it
// in the section title and in the bar over the answer.
const QColor kBlue700{0x19, 0x76, 0xD2};
// Accent of the practice section, #388e3c. A section's accent colours its title, and its tiles
// take it for the help icon, the bar above the answer and the arrow while the tile is open. It is
// used for text as well as decoration, so a pale shade would make the title hard to read on the
// light page.
const QColor kGreen700{0x38, 0x8E, 0x3C};
// Accent of the technical support section, #303f9f. This one and the two above are local to this
// file, while the other two sections take kDeepPurple and kPurple700 from the app theme. A change
// of the theme's colours therefore reaches those two headings and leaves these three as they are.
const QColor kIndigo700{0x30, 0x3F, 0x9F};

// Joins the email address and the WhatsApp number into one sentence, so that this answer follows
// the settings constants when they change instead of holding a second copy of them. It runs once,
// while faqSections() fills its list, and the finished text is kept from then on.
QString contactAnswer()
{
    // QLatin1String reads a constant as one character for each byte, which is right for plain
    // ASCII such as an email address or a phone number. An accented letter stored as two bytes of
    // UTF-8 would come out as two wrong characters. The comma and the full stop after the
    // constants are part of the literals here, so the constants have to come without punctuation
    // of their own at the end.
    return QStringLiteral("Use the 'Contact Support' form inside the app, email us at ") + QLatin1String(settings::kSupportEmail) +
           QStringLiteral(", or chat with us on WhatsApp at ") + QLatin1String(settings::kFaqWhatsAppNumber) +
           QStringLiteral(". We usually respond within 2 hours during business hours.");
}

} // namespace

// Gives out the one shared list. Callers get a const reference, so they can loop over it and refer
// to its sections and items without copying them, and cannot change what another caller reads. The
// answers describe the app's behaviour in fixed words, such as the 30-day cooldown, the 3-hour
// mock exam and the support hours. None of these numbers is read from a setting, so when the
// behaviour changes the text has to be changed here by hand.
const QList<FaqSection> &faqSections()
{
    // The initialiser runs on the first call and is skipped afterwards; the language keeps two
    // threads from both running it. The braces fill the structs by position: title, icon, accent
    // and items for a section, question and then answer for an item. Neighbouring strings have the
    // same type, so two that are swapped still compile and the mistake shows on the page. Some
    // facts stand in several answers, for example iOS in the first and last sections and the 30
    // days under account and results, so look for the others when one changes.
    static const QList<FaqSection> sections{
        {QStringLiteral("About Quillora CBT Prep App"), QStringLiteral("school"), ui::colors::kDeepPurple, {
            {QStringLiteral("What is Quillora CBT Prep App?"),
             QStringLiteral("Quillora CBT Prep App is a comprehensive CBT practice platform covering every major Nigerian national exam — WAEC, JAMB, NECO, and the Junior Certificate Examination (JSS 1–3) — plus class-based questions for JSS 1, JSS 2, and JSS 3. It includes thousands of practice questions, instant explanations, and detailed performance tracking to help you prepare for class tests, terminal exams, and external exams alike.")},
            {QStringLiteral("Which exams and classes does it cover?"),
             QStringLiteral("Every major national exam is covered: JAMB (UTME), WAEC (WASSCE), NECO (SSCE), and the Junior Certificate Examination. You can also practise class-based questions for JSS 1, JSS 2, and JSS 3. When you start a practice session, you pick the exam or class level you want to practise for, and the app pulls the right questions for you.")},
            {QStringLiteral("Which devices support Quillora CBT Prep App?"),
             QStringLiteral("Quillora CBT Prep App runs on Windows desktops and laptops and on Android phones and tablets. An iOS version is being prepared.")},
        }},
        {QStringLiteral("Account & Login"), QStringLiteral("outlined/person_outline"), kBlue700, {
            {QStringLiteral("How do I create an account?"),
             QStringLiteral("When you install the app, an account is created automatically using your device ID. You can start practising right away. To personalise your account, open the Account page and set your username and email address.")},
            {QStringLiteral("I have a default username. Can I change it?"),
             QStringLiteral("Yes. Go to the Account page, tap 'Edit Profile', and update your username and email to anything you prefer. Your practice history stays attached to the same account.")},
            {QStringLiteral("Why does the app need my email address?"),
             QStringLiteral("Your email address is optional. It helps our support team find your account when you contact us. Without it the app works fully, and your practice history stays on this computer either way.")},
            {QStringLiteral("What if I uninstall the app?"),
             QStringLiteral("Your practice history is kept only on this computer, in an encrypted file, and is not copied to our servers, so it cannot be restored from them. If the app's data is removed from this computer, that history is gone and a new one starts with your next practice session.")},
            {QStringLiteral("Can I use my account on multiple devices?"),
             QStringLiteral("Your account belongs to the device it was created on, and your practice history stays on that device. Another computer or phone gets its own account and its own history.")},
            {QStringLiteral("Can I delete my account and data?"),
             QStringLiteral("Yes. On the Account page, tap 'Request Removal via WhatsApp' and confirm: a message to our support team opens in WhatsApp, and we remove your account and its data from our servers. Practice sessions older than 30 days are removed from this computer automatically.")},
            {QStringLiteral("I forgot which email I used. How do I find it?"),
             QStringLiteral("Your current email address is shown on the Account page. If you can no longer open the app, our support team can help you with the device ID shown on the Account page.")},
            {QStringLiteral("Is my data safe?"),
             QStringLiteral("Yes. Your practice history stays on this computer in an encrypted database and is not sent to our servers. Your username and email are kept with your account on our servers. We never sell or share your personal information.")},
        }},
        {QStringLiteral("Practice & Questions"), QStringLiteral("computer"), kGreen700, {
            {QStringLiteral("How do I start a practice session?"),
             QStringLiteral("From the home page, tap 'Start Practice'. Pick the subjects you want to revise, choose the exam or class level you want to practise for (JAMB, WAEC, NECO, Junior Certificate, or JSS 1–3), and set the number of questions. The app pulls questions that match your selection automatically.")},
            {QStringLiteral("How many subjects are available?"),
             QStringLiteral("All the major secondary-school subjects: Mathematics, English Language, Basic Science, Basic Technology, Business Studies, Social Studies, Civic Education, Biology, Chemistry, Physics, Economics, Government and Literature, each with questions written for its exam or class level.")},
            {QStringLiteral("Can I choose specific subjects and class levels?"),
             QStringLiteral("Yes. You set up each session with one or more subjects and the exam or class level you want to practise for.")},
            {QStringLiteral("Can I practise for a specific exam year?"),
             QStringLiteral("Yes. For national exams (JAMB, WAEC, and NECO), you can pick a specific exam year — for example, JAMB 2023 or WAEC 2024. Each question is tagged with its year, so your practice is focused on that particular paper.")},
            {QStringLiteral("What is the difference between exam mode and practice mode?"),
             QStringLiteral("Exam mode is timed — just like a real CBT test. Practice mode is untimed, so you can take your time reading passages, thinking through the options, and learning the explanations without any pressure.")},
            {QStringLiteral("Do I need internet to practise?"),
             QStringLiteral("No. Once you've downloaded your study materials, you can practise, review answers, and check your results completely offline. You only need the internet to download new study materials, read the news, chat in your study groups, or contact support.")},
            {QStringLiteral("Are the questions updated? Can I get new ones?"),
             QStringLiteral("Yes. Open 'Study Materials' from the side menu and tap 'Download Study Materials' (or 'Check for Updates') to fetch new questions and exam years. The download replaces the question bank on this computer with the newest version, and it also clears your practice history, so review your results first.")},
            {QStringLiteral("How accurate are the questions?"),
             QStringLiteral("Every question is reviewed and comes with the correct answer and a written explanation. If you find an error in a question, tell our support team through the Contact Support page.")},
            {QStringLiteral("How many questions can I practise per session?"),
             QStringLiteral("As many as you like: you choose the number of questions per subject when you set up the session, and in exam mode the time limit too, from a few minutes up to a full 3-hour mock exam.")},
            {QStringLiteral("Can I review my past questions later?"),
             QStringLiteral("Yes. Every question you have ever answered is available in the Past Questions section. You can filter by exam category, subject, class level, and exam year, and each question opens with the correct answer and a full explanation.")},
            {QStringLiteral("What is the 'Continue Exam' feature?"),
             QStringLiteral("If you close the app in the middle of an exam mode session, the home page shows a 'Continue Exam' card when you come back. Tap it to resume from exactly where you stopped, with all your previous answers still selected.")},
        }},
        {QStringLiteral("Results & Progress"), QStringLiteral("bar_chart"), ui::colors::kPurple700, {
            {QStringLiteral("Where do I see my results?"),
             QStringLiteral("Open the Results section from the sidebar. You will see a full history of every practice session, including your score, the correct answers, and a question-by-question review.")},
            {QStringLiteral("How does the Progress Trend work?"),
             QStringLiteral("The Results page charts your score across every session so you can see whether you are improving. The most recent session is on the right. If your scores are trending up, you are on the right track — if not, the app suggests what to focus on next.")},
            {QStringLiteral("What does the Subject Performance pie chart show?"),
             QStringLiteral("It breaks down how many questions you answered in each subject during a session. The bigger the slice, the more questions you covered in that subject. It helps you spot subjects you have been neglecting.")},
            {QStringLiteral("How is my score calculated?"),
             QStringLiteral("Each correct answer is worth one mark. Unanswered and wrong answers score zero — there are no negative marks. Your final percentage is (correct ÷ total) × 100.")},
            {QStringLiteral("Can I retake a past session?"),
             QStringLiteral("No — a completed session is locked into your history for honest progress tracking. But you can start a new session with the same subjects and class level any time, and the app will avoid repeating questions you answered recently (a 30-day cooldown).")},
            {QStringLiteral("Why does the app avoid some questions I've answered before?"),
             QStringLiteral("To keep practice useful, questions you answered in the last 30 days are temporarily set aside so you're tested on fresh material. After 30 days, they return to the pool. This is why you might not see a familiar question again for a while.")},
            {QStringLiteral("What is the Recommended Practice card?"),
             QStringLiteral("The home page's Progress Summary card shows your best subject and the subject that needs work, so you know what to practise next.")},
        }},
        {QStringLiteral("Technical Support"), QStringLiteral("support_agent"), kIndigo700, {
            {QStringLiteral("The app is slow or crashing. What should I do?"),
             QStringLiteral("Close the app completely and open it again. If that does not help, restart your computer. As a last resort, reinstall the app, after noting down your username and email address.")},
            {QStringLiteral("My questions aren't loading. How do I fix this?"),
             QStringLiteral("Open 'Study Materials' from the side menu and tap 'Download Study Materials' to pull the full question bank onto this computer for offline practice. If nothing loads at all, close the app and open it again.")},
            {QStringLiteral("My progress didn't sync to my new device. Why?"),
             QStringLiteral("Practice history is not synced between devices: it stays on the computer where you practised. A new device starts with its own account and its own history.")},
            {QStringLiteral("Does the app work on iOS?"),
             QStringLiteral("Not yet. The app runs on Windows and Android, and an iOS version is planned.")},
            {QStringLiteral("How much data does the app use?"),
             QStringLiteral("Very little. Once your study materials are downloaded, the app runs almost entirely offline; normal use takes a few hundred KB a week.")},
            {QStringLiteral("Can I report a bug or suggest a feature?"),
             QStringLiteral("Yes. Open Contact Support and reach us by WhatsApp, email or phone; every message goes to our development team.")},
            {QStringLiteral("How do I contact support?"),
             contactAnswer()},
            {QStringLiteral("What are your support hours?"),
             QStringLiteral("Monday to Friday, 8:00 AM – 8:00 PM WAT. Saturday and Sunday, 10:00 AM – 4:00 PM WAT. The in-app knowledge base is available 24/7.")},
        }},
    };
    // The static list lives until the program ends, so the reference stays good however long a
    // caller keeps it; an ordinary local list would be gone on return. QStringLiteral stores the
    // characters at compile time, so the long dashes and the ÷ sign come out right as long as the
    // compiler reads this source as UTF-8.
    return sections;
}

} // namespace tavimo::shell
