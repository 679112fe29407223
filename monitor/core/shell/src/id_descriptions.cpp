/*
 * Holds the process-wide id description map, built on the first call.
 */
#include "shell/id_descriptions.h"

processing::CIdDescriptionMap& TheIdDescriptionMap()
{
    static processing::CIdDescriptionMap map;
    return map;
}
