echo "A report from a script of the menus directory."
echo "Arguments: $*"
echo "Current file name: ${QXNAME:-none}"
