# Bash completion for cylgen-cli: its options, the keys of --set, the two decimal separators, file names.
_cylgen_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--option=value": bash splits the word at "=".
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    local options="--settings --set --decimal-separator --output --write-settings --svg --check --check-file --controller --help --version"
    local keys="NumberLines LineNumberIncrement Units MeasurementMode FeedRateMode Waypoint WaypointX WaypointZ
StartpointX StartpointZ EndpointX EndpointZ ClearanceX ClearanceZ Feedrate RoughingDOC FinishDOC
NumberofHeaderLines NumberofFooterLines ProgramNumber ToolNumber ToolOffset SpindleSpeed SurfaceSpeed
MaxSpindleSpeed SpindleDirection FinishFeedrate FinishSpeed Coolant Return ParkX ParkZ ProgramEnd RoughingCycle"
    local word match='' matches=0
    # An abbreviated option stands for the one it abbreviates.
    if [[ $prev == --?* ]]; then
        for word in $options; do
            if [[ $word == "$prev" ]]; then
                match=$word matches=1
                break
            fi
            [[ $word == "$prev"* ]] && match=$word && ((matches += 1))
        done
        ((matches == 1)) && prev=$match
    fi
    COMPREPLY=()
    case $prev in
    --settings | --output | --write-settings | --svg | --check-file)
        compopt -o filenames 2>/dev/null
        while IFS= read -r word; do COMPREPLY+=("$word"); done < <(compgen -f -- "$cur")
        return
        ;;
    --set)
        # A key and its "=", or the stem of a header or footer line, whose number follows.
        compopt -o nospace 2>/dev/null
        for word in $keys; do
            [[ $word == "$cur"* ]] && COMPREPLY+=("$word=")
        done
        for word in HeaderLine FooterLine; do
            [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
        done
        return
        ;;
    --controller)
        for word in linuxcnc fanuc grblhal grbl; do
            [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
        done
        return
        ;;
    --decimal-separator)
        for word in . ','; do
            [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
        done
        return
        ;;
    esac
    for word in $options; do
        [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
    done
}
complete -F _cylgen_cli cylgen-cli
