@shader Q9/UI/AlphaBlit
@pass
@colormask A
@fragment
void main() { Output(vec4(1.0)); }
