/*
 * Lays down the SQLite tables and indexes for users, the question bank, the practice history and
 * conversations, and gives older databases the columns they lack. createSchema runs the statements
 * of kTables, then those built from kIndexes; migrateColumns adds missing columns and then makes
 * the index on the year. createSchema has to come first, because migrateColumns alters tables and
 * fails when one is missing. No function here opens a transaction, so a failure part way leaves
 * the earlier statements in effect unless the caller wraps the calls.
 */
#include "database/schema.h"

namespace tavimo::db {
namespace {

// Tables stand after those they reference. IF NOT EXISTS skips a table that is there, whatever its
// columns, so a column added here reaches existing databases only through migrateColumns. Where
// foreign keys are enforced, deletes travel far: a subject takes its questions and their answers
// with it, a setup its sessions and their answers. The user_id of setups and sessions is no
// foreign key, so deleting a user leaves the practice history, while a conversation that user
// created stays with created_by set to null. A UNIQUE column that may be null, such as device_id
// or code, accepts many nulls.
const char *const kTables[] = {
    R"(CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid TEXT,
  name TEXT,
  first_name TEXT,
  last_name TEXT,
  username TEXT,
  email TEXT,
  phone TEXT,
  school_id INTEGER,
  is_active INTEGER DEFAULT 1,
  email_verified_at TEXT,
  password TEXT,
  remember_token TEXT,
  last_login_ip TEXT,
  last_login_at TEXT,
  device_id TEXT UNIQUE,
  avatar TEXT,
  is_online INTEGER DEFAULT 0,
  last_seen TEXT,
  synced INTEGER DEFAULT 0,
  created_at TEXT,
  updated_at TEXT
))",
    R"(CREATE TABLE IF NOT EXISTS subjects (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid TEXT NOT NULL,
  name TEXT NOT NULL UNIQUE,
  code TEXT UNIQUE,
  category TEXT DEFAULT 'both',
  is_active INTEGER DEFAULT 1,
  synced INTEGER DEFAULT 1,
  sort_order INTEGER DEFAULT 0,
  created_at TEXT,
  updated_at TEXT
))",
    R"(CREATE TABLE IF NOT EXISTS likely_questions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid TEXT NOT NULL,
  subject_id INTEGER,
  class_level TEXT NOT NULL,
  exam_category TEXT NOT NULL,
  exam_year INTEGER,
  instruction TEXT,
  question_text TEXT NOT NULL,
  question_image TEXT,
  option_a TEXT NOT NULL,
  option_b TEXT NOT NULL,
  option_c TEXT NOT NULL,
  option_d TEXT NOT NULL,
  correct_option TEXT NOT NULL,
  explanation TEXT,
  explanation_image TEXT,
  difficulty TEXT DEFAULT 'medium',
  is_active INTEGER DEFAULT 1,
  synced INTEGER DEFAULT 1,
  created_at TEXT,
  updated_at TEXT,
  FOREIGN KEY (subject_id) REFERENCES subjects(id) ON DELETE CASCADE
))",
    R"(CREATE TABLE IF NOT EXISTS metadata (
  key TEXT PRIMARY KEY,
  value TEXT
))",
    R"(CREATE TABLE IF NOT EXISTS practice_setups (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER,
  class_level TEXT,
  exam_category TEXT,
  exam_year INTEGER,
  num_questions INTEGER,
  hours INTEGER,
  minutes INTEGER,
  practice_mode TEXT DEFAULT 'exam',
  created_at TEXT DEFAULT CURRENT_TIMESTAMP
))",
    R"(CREATE TABLE IF NOT EXISTS practice_setup_subjects (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  setup_id INTEGER,
  subject_id INTEGER,
  FOREIGN KEY (setup_id) REFERENCES practice_setups(id) ON DELETE CASCADE,
  FOREIGN KEY (subject_id) REFERENCES subjects(id) ON DELETE CASCADE
))",
    R"(CREATE TABLE IF NOT EXISTS practice_sessions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER,
  setup_id INTEGER,
  started_at TEXT,
  submitted_at TEXT,
  score INTEGER,
  total_questions INTEGER,
  status TEXT DEFAULT 'in_progress',
  FOREIGN KEY (setup_id) REFERENCES practice_setups(id) ON DELETE CASCADE
))",
    R"(CREATE TABLE IF NOT EXISTS practice_answers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  session_id INTEGER,
  question_id INTEGER,
  selected_option TEXT,
  is_correct INTEGER,
  FOREIGN KEY (session_id) REFERENCES practice_sessions(id) ON DELETE CASCADE,
  FOREIGN KEY (question_id) REFERENCES likely_questions(id) ON DELETE CASCADE
))",
    R"(CREATE TABLE IF NOT EXISTS conversations (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid TEXT NOT NULL UNIQUE,
  name TEXT,
  is_group INTEGER DEFAULT 0,
  created_by INTEGER,
  created_at TEXT,
  updated_at TEXT,
  FOREIGN KEY (created_by) REFERENCES users(id) ON DELETE SET NULL
))",
    R"(CREATE TABLE IF NOT EXISTS conversation_participants (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid TEXT NOT NULL UNIQUE,
  conversation_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL,
  joined_at TEXT DEFAULT CURRENT_TIMESTAMP,
  last_read_at TEXT,
  is_admin INTEGER DEFAULT 0,
  created_at TEXT,
  updated_at TEXT,
  FOREIGN KEY (conversation_id) REFERENCES conversations(id) ON DELETE CASCADE,
  FOREIGN KEY (user_id) REFERENCES users(id) ON DELETE CASCADE,
  UNIQUE (conversation_id, user_id)
))",
    R"(CREATE TABLE IF NOT EXISTS messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid TEXT NOT NULL UNIQUE,
  conversation_id INTEGER NOT NULL,
  sender_id INTEGER NOT NULL,
  message TEXT,
  type TEXT DEFAULT 'text',
  attachment_url TEXT,
  is_read INTEGER DEFAULT 0,
  is_delivered INTEGER DEFAULT 0,
  created_at TEXT,
  updated_at TEXT,
  FOREIGN KEY (conversation_id) REFERENCES conversations(id) ON DELETE CASCADE,
  FOREIGN KEY (sender_id) REFERENCES users(id) ON DELETE CASCADE
))",
    R"(CREATE TABLE IF NOT EXISTS message_read_receipts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid TEXT NOT NULL UNIQUE,
  message_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL,
  read_at TEXT DEFAULT CURRENT_TIMESTAMP,
  created_at TEXT,
  updated_at TEXT,
  FOREIGN KEY (message_id) REFERENCES messages(id) ON DELETE CASCADE,
  FOREIGN KEY (user_id) REFERENCES users(id) ON DELETE CASCADE,
  UNIQUE (message_id, user_id)
))",
    R"(CREATE TABLE IF NOT EXISTS notification_preferences (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL UNIQUE,
  practice_notifications INTEGER DEFAULT 1,
  achievement_notifications INTEGER DEFAULT 1,
  update_notifications INTEGER DEFAULT 1,
  tip_notifications INTEGER DEFAULT 1,
  message_notifications INTEGER DEFAULT 1,
  email_notifications INTEGER DEFAULT 1,
  push_notifications INTEGER DEFAULT 1,
  quiet_hours_start TEXT,
  quiet_hours_end TEXT,
  created_at TEXT,
  updated_at TEXT,
  FOREIGN KEY (user_id) REFERENCES users(id) ON DELETE CASCADE
))",
};

// One index to create, as plain text pieces for indexStatement.
struct Index {
    // SQLite looks at this name alone to decide whether the index exists. Changing the columns
    // under an old name therefore leaves existing databases with the old index; a changed index
    // needs a new name.
    const char *name;
    const char *table;
    // One column or a comma-separated list. In a list the order matters: a search can use the
    // index when it fixes the leading columns, so "session_id, is_correct" serves a lookup by
    // session but not one by is_correct alone.
    const char *column;
};

// idx_likely_year is made by migrateColumns, once the column surely exists.
const Index kIndexes[] = {
    {"idx_subjects_category", "subjects", "category"},
    {"idx_subjects_active", "subjects", "is_active"},
    {"idx_likely_subject", "likely_questions", "subject_id"},
    {"idx_likely_class", "likely_questions", "class_level"},
    {"idx_likely_category", "likely_questions", "exam_category"},
    {"idx_likely_difficulty", "likely_questions", "difficulty"},
    {"idx_likely_active", "likely_questions", "is_active"},
    // Practice starts pick questions by subject, level and category; without
    // this the planner walks every active question (measured in bench/).
    {"idx_likely_selection", "likely_questions", "subject_id, class_level, exam_category, is_active"},
    {"idx_users_device", "users", "device_id"},
    {"idx_practice_sessions_setup", "practice_sessions", "setup_id"},
    {"idx_practice_answers_session", "practice_answers", "session_id"},
    // The results figures count right answers per session and per question
    // over the whole history; these two let them read the index alone.
    {"idx_practice_answers_session_correct", "practice_answers", "session_id, is_correct"},
    {"idx_practice_answers_question_correct", "practice_answers", "question_id, is_correct"},
    {"idx_conversations_uuid", "conversations", "uuid"},
    {"idx_conversations_created_by", "conversations", "created_by"},
    {"idx_participants_conversation", "conversation_participants", "conversation_id"},
    {"idx_participants_user", "conversation_participants", "user_id"},
    {"idx_participants_uuid", "conversation_participants", "uuid"},
    {"idx_messages_conversation", "messages", "conversation_id"},
    {"idx_messages_sender", "messages", "sender_id"},
    {"idx_messages_uuid", "messages", "uuid"},
    {"idx_messages_created", "messages", "created_at"},
    {"idx_receipts_message", "message_read_receipts", "message_id"},
    {"idx_receipts_user", "message_read_receipts", "user_id"},
    {"idx_receipts_uuid", "message_read_receipts", "uuid"},
    {"idx_preferences_user", "notification_preferences", "user_id"},
};

// Serves both the list above and the year index of migrateColumns, so that all of them are skipped
// when they exist.
QString indexStatement(const Index &index)
{
    // The entry for users gives "CREATE INDEX IF NOT EXISTS idx_users_device ON users(device_id)".
    // Names cannot be bound as values in SQL, hence the text substitution.
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
        .arg(QLatin1String(index.name), QLatin1String(index.table), QLatin1String(index.column));
}

} // namespace

// Stops at the first failure and hands it to the caller. Running it again is enough to go on,
// since what was already made is skipped.
Status createSchema(Connection &connection)
{
    // Each entry is a whole CREATE TABLE statement, not a table name.
    for (const char *table : kTables) {
        if (Status s = connection.execute(QString::fromUtf8(table)); !s)
            return s;
    }
    // Indexes come after all tables, because an index on a missing table or column is an error.
    // That holds for an old table too: an index on a column that migrateColumns adds must not be
    // listed in kIndexes, or this loop would fail before the column could be added.
    for (const Index &index : kIndexes) {
        if (Status s = connection.execute(indexStatement(index)); !s)
            return s;
    }
    return success();
}

// SQLite has no IF NOT EXISTS for ADD COLUMN and refuses a column that is already there, so the
// table is asked for its columns first. This makes repeated calls harmless.
Status addColumnIfMissing(Connection &connection, const QString &table, const QString &column, const QString &type)
{
    const auto info = connection.select(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    if (!info)
        return info.failure();
    // The comparison minds upper and lower case, but SQLite does not: asking for "Exam_Year"
    // beside an existing exam_year would find no match here and then fail as a duplicate column.
    // Spell the names as kTables does.
    for (const Row &row : *info) {
        if (row.value(QStringLiteral("name")).toString() == column)
            return success();
    }
    // The new column goes to the end of the table. Rows already stored read null in it unless the
    // type text carries a default.
    return connection.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, type));
}

// Works through a fixed list and can run at every start: on a database that is up to date it reads
// the column lists and changes nothing.
Status migrateColumns(Connection &connection)
{
    struct Column {
        const char *table;
        const char *column;
        const char *type;
    };
    // The types repeat those in kTables, so that an upgraded table and a new one agree. None has a
    // default, so old setups and questions have a null here until something fills it.
    const Column columns[] = {
        {"practice_setups", "class_level", "TEXT"},
        {"practice_setups", "exam_category", "TEXT"},
        {"practice_setups", "exam_year", "INTEGER"},
        {"likely_questions", "exam_year", "INTEGER"},
    };
    // Each column is checked by itself, so a run that broke off after two of the four goes on with
    // the third.
    for (const Column &c : columns) {
        if (Status s = addColumnIfMissing(connection, QLatin1String(c.table), QLatin1String(c.column), QLatin1String(c.type)); !s)
            return s;
    }
    // This has to follow the loop: likely_questions in an older database may have had no exam_year
    // until now.
    return connection.execute(indexStatement({"idx_likely_year", "likely_questions", "exam_year"}));
}

} // namespace tavimo::db
