/*
 * Turns an errno value into a short Portuguese phrase in 1252, which callers put at the end of a
 * FileError message. It keeps no state and does not read errno itself, so the caller passes the
 * value before another system call can change it.
 */
#include "platform/files/syserror.h"

#include <cerrno>

namespace rv {

// The phrases start in lower case and have no full stop, because they follow a file name and a
// colon.
std::string systemErrorText(int err) {
    switch (err) {
    case EACCES:
    case EPERM: return "sem permiss\xe3o de acesso";
    case EROFS: return "o disco s\xf3 permite leitura";
    case ENOENT: return "arquivo ou pasta n\xe3o encontrado";
    case ENOTDIR: return "parte do caminho n\xe3o \xe9 uma pasta";
    case EISDIR: return "\xe9 uma pasta, n\xe3o um arquivo";
    case EEXIST: return "o arquivo j\xe1 existe";
    case ENOSPC: return "disco cheio";
#ifdef EDQUOT
    // Not every system defines this code, hence the guard.
    case EDQUOT: return "cota de disco esgotada";
#endif
    case EIO: return "erro de leitura ou grava\xe7\xe3o no disco";
    case EAGAIN:
    case EBUSY: return "em uso por outro programa";
    case EMFILE:
    case ENFILE: return "arquivos abertos demais";
    case ENAMETOOLONG: return "nome longo demais";
    case ENOMEM: return "mem\xf3ria insuficiente";
    case EINTR: return "opera\xe7\xe3o interrompida";
    case ETIMEDOUT: return "tempo esgotado (rede)";
    case ESTALE: return "arquivo de rede indispon\xedvel";
    case EBADF: return "arquivo fechado";
    case EINVAL: return "opera\xe7\xe3o inv\xe1lida";
    case EXDEV: return "pastas em discos diferentes";
    case ENOLCK: return "o sistema n\xe3o aceita mais bloqueios";
    case EDEADLK: return "bloqueio recusado";
    // An unlisted code keeps its number, so the message still tells which error it was.
    default: return "erro do sistema " + std::to_string(err);
    }
}

}  // namespace rv
