#include "dictionary/dictionary_access.h"

#include "dictionary/pidetail_access.h"
#include "runtime/storage/file.h"

namespace app {

void PrepareDictionaryAccess(kit::FileAccess& access, const rt::FileDecl& decl, const char* name) {
  access.INITIALIZED = 0;
  rt::File& file = decl.Instance();
  access.BUFFER = kit::RecordRef{file.Record(), &decl.Layout(), file.RecordSize()};
  access.FILENAMEVALUE = name;
  access.ERRORS = DictionaryErrorReporter();
  access.FILE = &file;
  access.kit::FileAccess::Prepare();
}

void SetUpDictionaryAccess(kit::FileAccess& access, const rt::FileDecl& decl) {
  access.INUSEFILE = 1;
  access.Setup(&decl.Instance(), DictionaryErrorReporter());
  access.CREATE = 1;
  access.LOCKRECOVER = 10;
}

}  // namespace app
