// The calling thread's pair of objects over one dictionary file: its access
// object (a FileAccess) and the relation object that owns it (a
// RelationLinks).  Every file of the dictionary makes, finds and frees its
// pair the same way; what differs between them (keys, relations, what they
// hold open) stays in their own classes.
//
//   using HistoryObjects = ThreadFileObjects<CountHistoryFileAccess, CountHistoryRelationLinks>;
//   HistoryObjects::Open();                  // both made, the access prepared
//   HistoryObjects::Access()->ClaimFile(..);
//   HistoryObjects::Close();                 // both shut down and freed
//
// The relation object's Shutdown disposes of the access object too, so the
// pair is freed by closing the relation object alone.
#pragma once

namespace app {

template <class AccessType, class RelationsType>
class ThreadFileObjects {
 public:
  // The thread's objects; nullptr when the dictionary is not open there.
  static AccessType*& Access() {
    thread_local AccessType* access = nullptr;
    return access;
  }
  static RelationsType*& Relations() {
    thread_local RelationsType* relations = nullptr;
    return relations;
  }

  // The access object is not constructed beyond its zeroed fields; Prepare
  // and its first claim fill it in.
  static void Open() {
    Access() = new AccessType();
    Relations() = new RelationsType();
    Relations()->PrepareLinks();
  }

  static void Close() {
    RelationsType* relations = Relations();
    if (!relations) return;
    relations->Shutdown();
    delete relations;
    Relations() = nullptr;
  }

  // The body of the relation object's PrepareLinks.
  static void PrepareLinks(RelationsType& relations) {
    AccessType* access = Access();
    access->Prepare();
    relations.Setup(access, true);
  }

  // The rest of the relation object's Shutdown, once it has let go of what
  // it holds open: the access object is shut down and freed with it.
  static void ShutDown(RelationsType& relations) {
    auto* access = static_cast<AccessType*>(relations.ME);
    if (access) access->Shutdown();
    relations.kit::RelationLinks::Shutdown();
    if (Relations() == &relations) Relations() = nullptr;
    if (access) {
      access->Dispose();
      delete access;
      relations.ME = nullptr;
    }
    if (Access() == access) Access() = nullptr;
  }

  // The rest of the access object's Shutdown.
  static void ShutDown(AccessType& access) {
    access.kit::FileAccess::Shutdown();
    if (Access() == &access) Access() = nullptr;
  }
};

}  // namespace app
