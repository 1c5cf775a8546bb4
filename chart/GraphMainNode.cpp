/*
 * Stores the editor-hover flag and notifies the parent only on a change.
 */
#include "chart/GraphMainNode.h"

void GraphMainNode::setMouseOverEditor (bool isOverEditor)
{
    if (overEditor == isOverEditor)
        return;

    overEditor = isOverEditor;

    if (parent != nullptr)
        parent->childNodeChanged (this);
}
