// The conversion run lives in this library.
namespace orv {}
