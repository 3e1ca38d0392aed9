/*
 * Supplies a CreateFrontEnd that succeeds while leaving the caller's pointer null.
 */
#include "platform/frontend_factory.h"

namespace pc {

bool CreateFrontEnd(Machine&, std::unique_ptr<FrontEnd>* front_end, std::string*) {
    front_end->reset();
    return true;
}

}  // namespace pc
