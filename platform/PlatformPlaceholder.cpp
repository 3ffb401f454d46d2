// The platform services arrive with their interfaces; this keeps the library non-empty until then.
namespace tav::platform {
int placeholder() { return 0; }
}
