// Where keyed files live: SQLite databases in the data folder (the
// default), or tables on a PostgreSQL server named by a libpq connection
// string ("postgresql://user@host/db" or "host=... dbname=...").
//
// The connection string may hold a password; it is never shown.  Messages
// name the server by DatabaseLabel(), which leaves the password out.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// "" goes back to SQLite.  Threads connect again on their next operation.
void UseDatabase(std::string_view connection);
bool OnDatabaseServer();
// "database stock on host db1 port 5432", without user secrets.
std::string DatabaseLabel();
// The connection string with its password left out (the text otherwise as
// given), and whether it held one: a password belongs in ~/.pgpass,
// PGPASSFILE or PGPASSWORD, which libpq reads itself, not on a command line
// every user of the machine can read.
std::string WithoutPassword(std::string_view connection, bool* hadPassword);
// Connects once from the calling thread: ErrNone, or the runtime code with
// a one-line reason in the thread's error state (FileErrorTextNow()).
int CheckDatabase();

}  // namespace rt
