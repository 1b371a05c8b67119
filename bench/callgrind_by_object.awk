# Sums the self cost (the first event, Ir) of a callgrind output file by
# object, as "instructions<TAB>object" lines. Cost lines right after a
# "calls=" line are the inclusive cost of a call and belong to the callee,
# so they are skipped; "ob=" sets the object of the lines that follow.
# Names are compressed as "(id) name" on first use and "(id)" later.
function name_of(text,    id, rest) {
    if (match(text, /^\([0-9]+\)/)) {
        id = substr(text, RSTART, RLENGTH)
        rest = substr(text, RLENGTH + 1)
        sub(/^ /, "", rest)
        if (rest != "") names[id] = rest
        return names[id]
    }
    return text
}
/^ob=/ { current = name_of(substr($0, 4)); next }
/^cob=/ { name_of(substr($0, 5)); next }
/^calls=/ { skip = 1; next }
/^[0-9+*-]/ {
    if (skip) { skip = 0; next }
    cost[current] += $2
    next
}
END { for (object in cost) printf "%d\t%s\n", cost[object], object }
