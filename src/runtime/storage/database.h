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

// How often the calling thread's connection to the database server went
// (or could not be made), and how often it went during a COMMIT whose
// outcome the server could not be asked afterwards (file code 08007).  An
// operation that failed while the first moved did nothing and may be made
// again once the server answers; one that failed while the second moved may
// or may not have been saved.  Both stay 0 with SQLite.
uint64_t ConnectionsLost();
uint64_t OutcomesUnknown();

// Whether a failure's driver code (FileErrorCodeNow(), or one captured from
// it) says the database server went away or could not be reached, and
// whether it says so of a COMMIT whose outcome could not be learnt: a
// failure of the first kind is no record's fault and is tried again as it
// is; one of the second may have been saved.
bool ServerLost(std::string_view fileCode);
bool OutcomeUnknown(std::string_view fileCode);

}  // namespace rt
