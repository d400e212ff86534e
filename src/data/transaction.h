// The calling thread's transaction as the relation objects build it:
// files are enrolled one by one, then LOGOUT starts one transaction over
// all of them; COMMIT or ROLLBACK ends it.
#pragma once

#include <vector>

namespace rt {
class File;
}

namespace kit {

// 0 when the file takes part (or already does), 80 when its driver has no
// transactions.
int EnrolFile(rt::File* file);
// LOGOUT over the enrolled files; the enrolment list is emptied either way.
int BeginTransaction(int timeoutSeconds);
int CommitTransaction();
int RollbackTransaction();
// Forgets the files enrolled for a transaction that is not going to start.
void DropEnrolment();
// True between a BeginTransaction that succeeded and its COMMIT or
// ROLLBACK: whoever fails inside it rolls back what was started, whatever
// its own file's setting.
bool TransactionStarted();
// True when no file waits for the next LOGOUT and none is inside one.
bool NoTransactionUnderWay();
// True while the file is inside the thread's transaction or enrolled in
// the next one.
bool InTransaction(rt::File* file);

}  // namespace kit
